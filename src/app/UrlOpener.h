#pragma once
// Opening a web address in the default browser.

#include <QString>

// Opens the address with the desktop's URL opener (never through a shell). False when the
// desktop has no opener that took the address (no xdg-open, no browser), so that the caller
// can show it another way.
bool BrowseURL(const QString &url);
