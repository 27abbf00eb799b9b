#pragma once
// Opening a web address in the default browser.

#include <QString>

// Opens the address with the desktop's URL opener (never through a shell); a failure
// goes unreported.
void BrowseURL(const QString &url);
