#pragma once
// Stand-in of careerProcessor.dll: the career library that answers career actions offline.
// No career data ships with this server, so every action is left unanswered.
namespace CareerProcessor
{

bool init(const char* root, const char* user, const char* password, const char* database, const char* extra,
          bool local, int flags);
// Non-zero when `answer` (of answerSize bytes) holds the action's answer text.
int doAction(const char* action, const char* body, char* answer, int answerSize, char* work, int workSize);
void uninit();

} // namespace CareerProcessor
