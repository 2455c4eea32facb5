// The program's entry routine. It ignores its arguments and always returns 0.
#include "StartUp.h"
#include "Unit1.h"

int main() { return StartUp(Form1); }
