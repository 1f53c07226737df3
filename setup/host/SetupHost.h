// The installer host: runs one custom action of an action library as an installer would.
//
//   snapcrest-setup LIBRARY EXPORT [-p NAME=VALUE]... [-c PRODUCT,COMPONENT=PATH]...
//
// LIBRARY is a path, or a name of a library beside the host ("setwright" or "setwright.so").
// The host loads it, calls its DllMain (when it has one) for the process attach, opens a
// session with the properties of -p (e.g. -p "CustomActionData=(a)(b)") and puts the
// components of -c into the component table, calls EXPORT with the session and prints, on
// standard output:
//   result <the action's result>
//   reboot-at-end yes|no
//   message <caption>\t<text>        one line per message box, in order (line ends as blanks)
// Registry roots and the other outside services are the layer's, set as it documents
// (platform/win32/headless/WinReg.h). Exit status: 0 when the action ran, 1 when the library or the
// export cannot be loaded (said on standard error), 2 for wrong use.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace setuphost
{
using Output = std::function<void(const std::string&)>;

// arguments without the program's name; hostFolder: where the host and the libraries are.
int RunHost(const std::vector<std::string>& arguments, const std::string& hostFolder, const Output& out,
            const Output& err);
} // namespace setuphost
