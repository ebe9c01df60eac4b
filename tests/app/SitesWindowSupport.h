// The Sites window in tests: a scratch book, the window open over it, and
// waiting for the book's answers on the window's own signal.
#pragma once

#include <QSignalSpy>

#include "GuiTestSupport.h"
#include "ScratchDir.h"
#include "app/CConfiguratorApp.h"
#include "app/SiteTools.h"
#include "app/SitesDlg.h"
#include "sites/SiteBook.h"

namespace guitest {

// Every answer the window waits for has come.
inline bool Answered(zuvo::app::SitesDlg* dialog)
{
    QSignalSpy settled(dialog, &zuvo::app::SitesDlg::Settled);
    while (dialog->Busy())
        if (!settled.wait(30000))
            return false;
    return true;
}

class SitesWindowBase : public WindowTest {
protected:
    void SetUp() override
    {
        auto settings = CConfiguratorApp::Settings();
        settings->clear();
        settings->sync();
    }

    std::unique_ptr<zuvo::sites::SiteBook> Book(zuvo::sites::Missing missing = zuvo::sites::Missing::Refuse)
    {
        auto book = zuvo::sites::SiteBook::Open(bookPath_, missing);
        EXPECT_TRUE(book.Ok()) << book.text;
        return std::move(book.value);
    }

    // The window with the book, its Sites window open and answered.
    zuvo::app::SitesDlg* OpenWithSites(StartOptions options = {})
    {
        options.sites = bookPath_;
        Open(std::move(options));
        window_->Sites()->ShowSites();
        zuvo::app::SitesDlg* dialog = window_->Sites()->Dialog();
        EXPECT_TRUE(dialog && Answered(dialog));
        return dialog;
    }
    zuvo::app::SitesDlg* OpenSimulatedWithSites()
    {
        StartOptions options;
        options.simulate = true;
        return OpenWithSites(std::move(options));
    }

    // Types a search and waits for what the book found.
    static bool Search(zuvo::app::SitesDlg* dialog, const QString& text)
    {
        dialog->Search()->setText(text);
        return Answered(dialog);
    }

    zuvo::test::ScratchDir scratch_;
    std::string bookPath_ = scratch_.File("sites.db");
};

}  // namespace guitest
