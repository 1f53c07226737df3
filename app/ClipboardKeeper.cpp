// snapcrest-clipboard: started by the program as it exits, with what it owned on the
// clipboard on standard input; serves it until another program takes the clipboard.
#include "platform/win32/display/detail/ClipboardService.h"

int main()
{
    return snap::clipboard::RunKeeper(0, 3);
}
