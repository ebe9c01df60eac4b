/*
 * Writes each communication log line to the log file with a time stamp and shows it in the log
 * window. A failure to write is announced with an error box. Calls from other threads are posted
 * to the window thread in order.
 */
#include <ctime>

#include "core/Configurator.h"

namespace zuvo {

namespace {
constexpr const char* kLogOpenFailure = "Cannot open LOG file for saving!";
}

void Configurator::AddLogLine(const std::string& text)
{
    const std::string line = CommLog::MakeLine(text, std::time(nullptr));
    const bool written = log_.Append(line);
    PublishLogLine(line, written);
}

void Configurator::PublishLogLine(const std::string& line, bool written)
{
    // On the window thread, the error box comes before the line it failed to write.
    if (OnWindowThread()) {
        if (!written)
            host_.ShowMessage(kLogOpenFailure, "Error!", Buttons::Ok, Icon::Error);
        host_.ShowLogLine(line);
        return;
    }
    // Handed over in order and without waiting for the window thread.
    Host* host = &host_;
    // Only the host pointer and a copy of the line are captured, and the box is posted before the
    // line, so the queue keeps that order.
    if (!written)
        host->Post([host] { host->ShowMessage(kLogOpenFailure, "Error!", Buttons::Ok, Icon::Error); });
    host->Post([host, line] { host->ShowLogLine(line); });
}

void Configurator::CloseLogFile()
{
    log_.Close();
}

}  // namespace zuvo
