/*
 * Forwards each call to the CommLog it was built with, which must outlive the view.
 */
#include "core/LogView.h"

#include "link/CommLog.h"

namespace zuvo {

std::vector<std::string> LogView::Lines() const
{
    return log_->ReadLines();
}

std::string LogView::Path() const
{
    return log_->Path();
}

bool LogView::IsOpen() const
{
    return log_->IsOpen();
}

Status LogView::CopyTo(const std::string& dest) const
{
    return log_->CopyTo(dest);
}

void LogView::Clear() const
{
    log_->Clear();
}

}  // namespace zuvo
