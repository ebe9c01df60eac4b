// A site and a snapshot as the tests put them into a book.
#pragma once

#include <string>

#include "sites/SiteBook.h"

namespace zuvo::test {

inline sites::Site NewSite(std::string name, std::string address, std::string note)
{
    sites::Site site;
    site.name = std::move(name);
    site.address = std::move(address);
    site.note = std::move(note);
    return site;
}

inline sites::NewSnapshot Snapshot(sites::SnapshotKind kind, std::string version, std::string text)
{
    sites::NewSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.version = std::move(version);
    snapshot.text = std::move(text);
    return snapshot;
}

}  // namespace zuvo::test
