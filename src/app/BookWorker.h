// The site book's one owner in the desktop program: a single thread that
// opens the book once, keeps it, and runs every call into it in turn. The
// windows ask through a future and hear back through a QFutureWatcher, so a
// slow or locked book never holds up the window.
#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <string>

#include "sites/SiteBook.h"

namespace zuvo::app {

class BookWorker {
public:
    explicit BookWorker(std::string bookName);
    // Waits for the call under way; the book's own waits are bounded.
    ~BookWorker();
    BookWorker(const BookWorker&) = delete;
    BookWorker& operator=(const BookWorker&) = delete;

    // work(book) on the book's thread, after every call asked before it. A
    // file book that does not exist yet is made only for Missing::Create.
    template <class T, class Work>
    QFuture<zuvo::Result<T>> Run(sites::Missing missing, Work work)
    {
        return QtConcurrent::run(&pool_, [this, missing, work = std::move(work)]() -> zuvo::Result<T> {
            zuvo::Result<sites::SiteBook*> book = Book(missing);
            if (!book.Ok())
                return {zuvo::Status(book), T{}};
            zuvo::Result<T> result = work(*book.value);
            Done(result);
            return result;
        });
    }

private:
    // On the book's thread only.
    zuvo::Result<sites::SiteBook*> Book(sites::Missing missing);
    // A book that failed (a connection lost, a file taken away) is opened
    // again for the next call.
    void Done(const zuvo::Status& status);

    std::string name_;
    std::unique_ptr<sites::SiteBook> book_;  // touched only on pool_'s thread
    QThreadPool pool_;
};

}  // namespace zuvo::app
