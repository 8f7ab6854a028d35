/*
 * Checks pixel by pixel what pens, brushes and raster operations leave in a small bitmap, then
 * takes encoded PNG files apart byte by byte, and last runs dialogs and list boxes without a
 * screen. The drawing tests draw through a device context bound to a bitmap and read that bitmap
 * back. The PNG tests use their own chunk reader and zlib, so they do not lean on the encoder's
 * idea of the format. In the dialog tests the user is played: file dialog answers are queued
 * beforehand, and a driver works the controls from inside doModal().
 */
#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/FileDialog.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Png.h"
#include "tests/support/BoxLog.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

namespace
{
constexpr COLORREF WHITE = RGB(255, 255, 255);

struct SCanvas
{
  // Declared before m_DC, so it is built first and destroyed last: the context never outlives the
  // bitmap selected into it.
  CBitmap m_Bitmap;
  CDC m_DC;
  explicit SCanvas(int width, int height)
  {
    m_Bitmap.create(width, height);
    m_DC.selectObject(&m_Bitmap);
  }
  // Shows a row as text, '#' for any colour but black. The colour itself is lost, so tests that
  // care about it ask getPixel().
  std::string row(int y) const
  {
    std::string text;
    for (int x = 0; x < m_Bitmap.width(); ++x)
      text += m_Bitmap.getPixel(x, y) ? '#' : '.';
    return text;
  }
};
} // namespace

TEST(Drawing, ALineLeavesOutItsEndPointAndEveryWriteIsClipped)
{
  SCanvas canvas(8, 3);
  CPen white(PS_SOLID, 1, WHITE);
  canvas.m_DC.selectObject(&white);
  canvas.m_DC.moveTo(1, 0);
  canvas.m_DC.lineTo(5, 0);
  // Pixels 1 to 4 are set; the end, x = 5, stays black.
  EXPECT_EQ(canvas.row(0), ".####...");
  canvas.m_DC.lineTo(5, 0); // zero length: nothing
  // Both ends lie outside the width of 8, so the row has to fill from edge to edge.
  canvas.m_DC.moveTo(-4, 1);
  canvas.m_DC.lineTo(20, 1);
  EXPECT_EQ(canvas.row(1), "########");
  // Drawn leftwards, the line still leaves out its end and not its right side: 7 down to 3 are
  // set, 2 is not.
  canvas.m_DC.moveTo(7, 2);
  canvas.m_DC.lineTo(2, 2);
  EXPECT_EQ(canvas.row(2), "...#####");
  canvas.m_DC.moveTo(3, -100);
  canvas.m_DC.lineTo(3, 100);
  EXPECT_EQ(canvas.m_Bitmap.getPixel(3, 2), WHITE);
}

TEST(Drawing, RectangleFillsInsideItsBorderAndLeavesOutRightAndBottom)
{
  SCanvas canvas(6, 6);
  CPen pen(PS_SOLID, 1, RGB(0, 128, 0));
  CBrush brush(RGB(1, 2, 3));
  canvas.m_DC.selectObject(&pen);
  CBrush* old = canvas.m_DC.selectObject(&brush);
  EXPECT_NE(old, nullptr);
  // Corners 1 and 5 give a border on rows and columns 1 and 4 and an inside from 2 to 3; row and
  // column 5 are untouched.
  canvas.m_DC.rectangle(1, 1, 5, 5);
  EXPECT_EQ(canvas.m_Bitmap.getPixel(1, 1), RGB(0, 128, 0));
  EXPECT_EQ(canvas.m_Bitmap.getPixel(4, 4), RGB(0, 128, 0));
  EXPECT_EQ(canvas.m_Bitmap.getPixel(2, 3), RGB(1, 2, 3));
  EXPECT_EQ(canvas.m_Bitmap.getPixel(5, 5), 0u);
  // Border outside the bitmap: the whole bitmap is the inside.
  canvas.m_DC.rectangle(-1, -1, 7, 7);
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(canvas.row(y), "######") << y;
  // The border now runs at -1 and 6, off the bitmap, so even the corner pixel has the brush's
  // colour.
  EXPECT_EQ(canvas.m_Bitmap.getPixel(0, 0), RGB(1, 2, 3));
}

TEST(Drawing, MergeNotPenOrsTheInversePenAndWidePensAreRoundStrokes)
{
  SCanvas canvas(12, 9);
  CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
  canvas.m_DC.selectObject(&grey);
  // One pixel starts as green 128 to show the OR. The inverse of the pen's 128 is 127, so black
  // becomes 127, while 128 | 127 gives 255.
  canvas.m_Bitmap.setPixel(2, 0, RGB(0, 128, 0));
  // The former mode is returned, which also pins copying as the mode a context starts with.
  EXPECT_EQ(canvas.m_DC.setROP2(R2_MERGENOTPEN), R2_COPYPEN);
  canvas.m_DC.moveTo(1, 0);
  canvas.m_DC.lineTo(4, 0);
  EXPECT_EQ(canvas.m_Bitmap.getPixel(1, 0), RGB(127, 127, 127));
  EXPECT_EQ(canvas.m_Bitmap.getPixel(2, 0), RGB(127, 255, 127));

  canvas.m_DC.setROP2(R2_COPYPEN);
  CPen red(PS_SOLID, 4, RGB(255, 0, 0));
  canvas.m_DC.selectObject(&red);
  canvas.m_DC.moveTo(3, 5);
  // The stroke reaches two pixels round both ends: x from 3 - 2 = 1 up to but without 8 + 2 = 10,
  // y from 3 up to but without 7. The round caps take the corners off the first and last row,
  // which span only 2 to 8.
  canvas.m_DC.lineTo(8, 5);
  // Four rows: an even width is centred on the points' corner.
  const char* rows[] = {"............", "..#######...", ".#########..", ".#########..", "..#######...", "............"};
  for (int y = 2; y < 8; ++y)
    EXPECT_EQ(canvas.row(y), rows[y - 2]) << y;
}

namespace
{
// Each char passes through uint8_t before it is widened; a negative char would otherwise spread
// its sign over the higher bytes. Four bytes must be present from at.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
  return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
}

// The chunks of a PNG after its signature: type and body, each CRC checked.
std::vector<std::pair<std::string, std::string>> chunks(const std::string& png)
{
  std::vector<std::pair<std::string, std::string>> found;
  // Twelve bytes are the least a chunk takes: length, type and checksum round an empty body.
  for (std::size_t at = 8; at + 12 <= png.size();)
  {
    std::uint32_t length = bigEndian(png, at);
    // The checksum covers the type and the body but not the length field, hence the start at + 4
    // and the count length + 4.
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    EXPECT_EQ(bigEndian(png, at + 8 + length), crc) << png.substr(at + 4, 4);
    found.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return found;
}

// size must be the exact unpacked size: uncompress() fails when the data needs more room, and
// rawSize gives away data that fills less.
std::string inflate(const std::string& packed, std::size_t size)
{
  std::string raw(size, '\0');
  uLongf rawSize = uLongf(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())),
            Z_OK);
  EXPECT_EQ(rawSize, size);
  return raw;
}
} // namespace

TEST(Drawing, PngOfFewColoursHasAPaletteAndOfManyTheirRgb)
{
  // Four pixels but three colours, since red comes twice. The expected palette lists them as they
  // first occur.
  const std::uint8_t few[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 255, 0, 0, 1, 2, 3};
  std::string png = encodePng(2, 2, few);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto parts = chunks(png);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].first, "IHDR");
  // Width 2, height 2, eight bits a sample, colour type 3 for a palette, then zeros for
  // compression, filter and interlace.
  EXPECT_EQ(parts[0].second, std::string("\0\0\0\x02\0\0\0\x02\x08\x03\0\0\0", 13));
  EXPECT_EQ(parts[1].first, "PLTE");
  EXPECT_EQ(parts[1].second, std::string("\xff\0\0\0\xff\0\x01\x02\x03", 9));
  EXPECT_EQ(parts[2].first, "IDAT");
  // A filter byte of 0 leads each row, so two rows of two indices take 2 * (1 + 2) = 6 bytes.
  EXPECT_EQ(inflate(parts[2].second, 6), std::string("\0\0\x01\0\0\x02", 6));
  EXPECT_EQ(parts[3].first, "IEND");

  // 300 colours are more than the 256 a palette can hold. Green carries the high byte of i, so
  // pixel 256 is (0, 1, 0) and no repeat of pixel 0.
  std::vector<std::uint8_t> many(300 * 3);
  for (std::size_t i = 0; i < 300; ++i)
    many[i * 3] = std::uint8_t(i), many[i * 3 + 1] = std::uint8_t(i >> 8);
  parts = chunks(encodePng(300, 1, many.data()));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].second[9], '\x02'); // RGB
  // One filter byte and 300 * 3 colour bytes make 901.
  std::string raw = inflate(parts[1].second, 901);
  EXPECT_EQ(raw[0], '\0');
  EXPECT_EQ(raw.substr(1), std::string(many.begin(), many.end()));

  std::string error;
  EXPECT_FALSE(writePngFile("/nonexistent-folder/x.png", 2, 2, few, &error));
  EXPECT_EQ(error, "cannot write /nonexistent-folder/x.png: No such file or directory");
}

TEST(FileDialog, AnswersComeInOrderAndNoneIsCancel)
{
  // Answers and records are kept outside the dialog objects, so those of an earlier test must go
  // first.
  clearFileDialogAnswers();
  clearFileDialogRecords();
  queueFileDialogAnswer("/srv/a.sds");
  queueFileDialogAnswer("");
  CFileDialog open(true, "", "", OFN_FILEMUSTEXIST, "Server Description (SDS)|*.sds||");
  EXPECT_EQ(open.doModal(), IDOK);
  EXPECT_EQ(open.getPathName(), "/srv/a.sds");
  CFileDialog save(false, "*.sds", "", 0, "f");
  // The empty answer counts as Cancel; the second call finds no answer left and cancels too. Both
  // still leave a record.
  EXPECT_EQ(save.doModal(), IDCANCEL);
  EXPECT_EQ(save.doModal(), IDCANCEL);
  auto records = fileDialogRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].m_bOpen);
  EXPECT_EQ(records[0].m_uFlags, OFN_FILEMUSTEXIST);
  EXPECT_EQ(records[1].m_sDefaultExt, "*.sds");
}

namespace
{
// A dialog of one edit, one check box and a radio group, exchanged with its members.
class CFormDialog : public CDialog
{
public:
  CFormDialog() : CDialog(900)
  {
    createItem<CEdit>(10);
    createItem<CButton>(11, BS_AUTOCHECKBOX);
    createItem<CButton>(12, BS_AUTORADIOBUTTON, 1);
    createItem<CButton>(13, BS_AUTORADIOBUTTON, 1);
    createItem<CButton>(IDOK);
    createItem<CComboBox>(14);
    getItem<CComboBox>(14)->addString("custom");
    getItem<CComboBox>(14)->addString("normal");
  }
  int m_iNumber = 7;
  bool m_bBox = true;
  std::string m_sChoice = "Normal";
  std::vector<UINT> m_Commands;

protected:
  // Serves both directions: the members fill the controls before the driver runs, and OK reads the
  // controls back.
  void DoDataExchange(CDataExchange& dx) override
  {
    DDX_Text(dx, 10, m_iNumber);
    DDX_Check(dx, 11, m_bBox);
    DDX_CBString(dx, 14, m_sChoice);
  }
  bool OnCommand(UINT id) override
  {
    // Noted before the base class acts, so an OK that is refused is listed as well.
    m_Commands.push_back(id);
    return CDialog::OnCommand(id);
  }
};
} // namespace

TEST(Dialog, ADriverPlaysTheUserOfItsTemplate)
{
  TestSupport::CBoxLog boxes;
  CFormDialog form;
  setDialogDriver(900, [](CDialog& d) {
    EXPECT_EQ(d.getDlgItem(10)->getText(), "7");
    EXPECT_EQ(d.getItem<CButton>(11)->getCheck(), BST_CHECKED);
    EXPECT_EQ(d.getDlgItem(14)->getText(), "normal"); // selected by its start, without case
    d.clickButton(11);
    d.clickButton(12);
    d.clickButton(13);
    EXPECT_EQ(d.getItem<CButton>(12)->getCheck(), BST_UNCHECKED); // one of its group
    EXPECT_EQ(d.getItem<CButton>(13)->getCheck(), BST_CHECKED);
    d.getDlgItem(12)->enable(false);
    // A disabled or missing control takes no click and sends no command, so m_Commands shows 12
    // once and 99 not at all.
    EXPECT_FALSE(d.clickButton(12));
    EXPECT_FALSE(d.clickButton(99));
    d.getDlgItem(10)->setText("x1");
    d.clickButton(IDOK); // refused: the dialog stays
    d.getDlgItem(10)->setText(" -12 ");
    d.clickButton(IDOK);
  });
  EXPECT_EQ(form.doModal(), IDOK);
  // The driver is registered under the template id and not in the form, so it has to be taken out
  // again.
  setDialogDriver(900, nullptr);
  EXPECT_EQ(form.m_iNumber, -12);
  EXPECT_FALSE(form.m_bBox);
  EXPECT_EQ(form.m_Commands, (std::vector<UINT>{11, 12, 13, UINT(IDOK), UINT(IDOK)}));
  EXPECT_EQ(boxes.lines(), std::vector<std::string>{"Please enter an integer."});

  int value = 0;
  // 2147483648 is one more than an int holds. Blanks are accepted round a number, as in " -12 "
  // above, but not within it.
  for (const char* refused : {"", "-", "12a", "2147483648", "1 2"})
    EXPECT_FALSE(parseDialogInt(refused, value)) << refused;
}

TEST(ListBox, SortedListsInsertInOrderAndTheSelectionFollowsItsEntry)
{
  CListBox sorted(1550, true);
  EXPECT_EQ(sorted.addString("River"), 0);
  // Goes before "River" although 'c' has the greater character code: the order ignores case.
  EXPECT_EQ(sorted.addString("channel"), 0);
  EXPECT_EQ(sorted.addString("Dawn"), 1);
  sorted.setCurSel(2);
  EXPECT_EQ(sorted.addString("alpha"), 0);
  EXPECT_EQ(sorted.getCurSel(), 3);
  EXPECT_EQ(sorted.getText(3), "River");
  // Returns the number of entries left. The deleted entry was the selected one, so the selection
  // goes with it, and index 3 is then past the end.
  EXPECT_EQ(sorted.deleteString(3), 3);
  EXPECT_EQ(sorted.getCurSel(), LB_ERR);
  EXPECT_EQ(sorted.deleteString(3), LB_ERR);
  EXPECT_EQ(sorted.setCurSel(5), LB_ERR);
  CListBox plain(1026);
  plain.addString("b");
  EXPECT_EQ(plain.addString("a"), 1);
}
