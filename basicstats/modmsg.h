// The statistics module's message and question tables, shown through the library's boxes:
// installModuleMessages routes the library's numbered messages and questions to them, and the
// numeric core's messages and warning lines to the screen.
#pragma once

namespace zor::basic {

const char* moduleMessage(int n);   // 1..33, else an empty text
const char* moduleQuestion(int n);  // 1..11, else an empty text
void installModuleMessages();

}  // namespace zor::basic
