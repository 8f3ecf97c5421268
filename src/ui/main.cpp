/*
 * Hands the command line to runApplication, whose result becomes the exit code.
 */
#include "Application.h"

int main(int argc, char* argv[])
{
    return thumbrix::ui::runApplication(argc, argv);
}
