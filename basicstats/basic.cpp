namespace zor::basic {
int placeholder() { return 0; }
}  // namespace zor::basic
