// The command line of a bench program that takes only paths and knows no options: an
// argument that starts with "-" would name an option, so it is refused rather than taken
// as a path (an unknown "--header" must not become the output file). "--" ends the options:
// every argument after it is a path, also one that starts with "-"; the first "--" itself
// is dropped.
#pragma once

#include <string>
#include <vector>

// The paths of argv[1] to argv[argc - 1]; false with the refused argument in refused.
inline bool ReadPathArguments(int argc, char** argv, std::vector<std::string>& paths, std::string& refused)
{
    bool options = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (options && argument == "--")
            options = false;
        else if (options && !argument.empty() && argument[0] == '-')
        {
            refused = argument;
            return false;
        }
        else
            paths.push_back(argument);
    }
    return true;
}
