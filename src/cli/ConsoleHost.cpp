#include "cli/ConsoleHost.h"

#include <unistd.h>

#include <iostream>

namespace zuvo::cli {

std::string ConsoleHost::OneLine(const std::string& text)
{
    std::string out;
    bool blank = true;  // drops leading blanks too
    for (char c : text) {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space) {
            if (!blank)
                out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

Answer ConsoleHost::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                                Icon, const std::string& details)
{
    const std::string line = OneLine(text);
    std::lock_guard lock(outMutex_);
    if (!details.empty())
        std::cerr << details << (details.back() == '\n' ? "" : "\n");
    if (buttons == Buttons::Ok) {
        // The box's own caption says what it is; the commands' results say
        // whether the run failed.
        std::cerr << "zuvo-cli: " << (caption.empty() ? "" : caption + " ") << line << std::endl;
        return Answer::Ok;
    }

    Answer answer = Answer::No;
    if (answers_ == Default::Yes) {
        answer = Answer::Yes;
    } else if (answers_ == Default::Ask && isatty(STDIN_FILENO)) {
        std::cerr << line << (buttons == Buttons::YesNoCancel ? " [y/n/c] " : " [y/n] ") << std::flush;
        std::string reply;
        if (std::getline(std::cin, reply) && !reply.empty()) {
            const char c = static_cast<char>(reply[0] | 0x20);
            answer = c == 'y' ? Answer::Yes : (c == 'c' && buttons == Buttons::YesNoCancel) ? Answer::Cancel
                                                                                             : Answer::No;
        }
        return answer;
    }
    if (!quiet_)
        std::cerr << "zuvo-cli: " << line << " -> " << (answer == Answer::Yes ? "yes" : "no")
                  << (answer == Answer::Yes ? "" : " (give --yes to answer yes)") << std::endl;
    return answer;
}

void ConsoleHost::OpenWaitDialog(const std::string& text)
{
    if (quiet_)
        return;
    std::lock_guard lock(outMutex_);
    std::cerr << "zuvo-cli: " << OneLine(text) << std::endl;
}

void ConsoleHost::ShowLogLine(const std::string& line)
{
    if (!echoLog_)
        return;
    std::lock_guard lock(outMutex_);
    std::cout << line << std::endl;
}

}  // namespace zuvo::cli
