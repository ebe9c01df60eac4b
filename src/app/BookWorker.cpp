#include "app/BookWorker.h"

namespace zuvo::app {

BookWorker::BookWorker(std::string bookName) : name_(std::move(bookName))
{
    pool_.setObjectName(QStringLiteral("siteBook"));
    pool_.setMaxThreadCount(1);
    // One thread for the program's life: the book stays with it.
    pool_.setExpiryTimeout(-1);
}

BookWorker::~BookWorker()
{
    // Calls asked are run, not dropped: a snapshot asked for is stored.
    pool_.waitForDone();
    book_.reset();
}

zuvo::Result<sites::SiteBook*> BookWorker::Book(sites::Missing missing)
{
    if (!book_) {
        zuvo::Result<std::unique_ptr<sites::SiteBook>> opened = sites::SiteBook::Open(name_, missing);
        if (!opened.Ok())
            return {zuvo::Status(opened), nullptr};
        book_ = std::move(opened.value);
    }
    return {{}, book_.get()};
}

void BookWorker::Done(const zuvo::Status& status)
{
    if (status.outcome == zuvo::Outcome::Failed)
        book_.reset();
}

}  // namespace zuvo::app
