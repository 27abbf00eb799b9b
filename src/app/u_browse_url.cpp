/*
 * Opens a URL by passing it to the application services' OpenUrl.
 */
#include "app/u_browse_url.h"

#include "app/utils_fm.h"

void BrowseURL(const QString &url)
{
    AppServices().OpenUrl(url);
}
