// Connecting through another port than the one the chosen site's receiver is
// reached at: that receiver's read-outs must not land in the site unasked.
#pragma once

#include <string>

class QWidget;

namespace zuvo::app {

enum class SitePortAnswer {
    UseForSite,   // the site is reached at the new port from now on
    WithoutSite,  // connect, the site no longer chosen
    Cancel,       // do not connect
};

// The question's text; mayRecord false for a port no site is reached at (the
// simulated receiver).
std::string SitePortQuestionText(const std::string& site, const std::string& known, const std::string& port,
                                 bool mayRecord);

// The box with its three buttons (two without mayRecord).
SitePortAnswer AskSitePortBox(QWidget* parent, const std::string& text, bool mayRecord);

}  // namespace zuvo::app
