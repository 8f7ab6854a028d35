auto f( {
x = ;
