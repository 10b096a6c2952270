// sealdesk: the windowed front end.
#include "start/DeskMain.h"

int main(int argc, char* argv[])
{
    return desk::RunDesk(argc, argv);
}
