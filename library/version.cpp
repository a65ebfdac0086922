// Shared library of the suite.
namespace zor {
int libraryVersion() { return 1; }
}  // namespace zor
