namespace zor::datmgmt {
int placeholder() { return 0; }
}  // namespace zor::datmgmt
