// Inside the site book: the book over an open store, and its schema.
#pragma once

#include <memory>
#include <string>

#include "sites/Store.h"

namespace zuvo::sites::detail {

// The book over store, its schema first brought up to this release
// (Refused for a book of a newer one, or no book where none is to be made).
Result<std::unique_ptr<SiteBook>> MakeBook(std::unique_ptr<Store> store, Missing missing);

// Brings the schema up to kSchemaVersion, migration by migration, in one
// transaction that no other program changing the schema runs beside.
Status Migrate(Store& store, Missing missing);

// A statement's fault as the book reports it.
Status Trouble(const Store& store, const Answer& answer);

// The keys a site's row is found, sorted and searched by.
struct SiteKeys {
    std::string name, sort, address;
};
SiteKeys KeysOf(const std::string& name, const std::string& address);

}  // namespace zuvo::sites::detail
