// The full disk of the application tests (a file-size limit), and their file helpers.
#include "app/support/doc_fixture.cpp"
