#include "app/UrlOpener.h"

#include "app/AppServices.h"

void BrowseURL(const QString &url)
{
    AppServices().OpenUrl(url);
}
