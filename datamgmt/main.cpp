// zor_dat: the data manager.
#include "datamgmt/dmmain.h"

int main() { zor::datmgmt::DataMain(); }
