/*
 * Passes the process's arguments to the program's `Main` and exits with the result.
 */
#include "Main.h"

int main(int argc, char* argv[])
{
    return thumbrix::ui::Main(argc, argv);
}
