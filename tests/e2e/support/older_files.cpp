// The writers of the earlier file layouts, shared with the application tests.
#include "app/support/older_files.cpp"
