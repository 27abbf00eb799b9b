/*
 * Forwards a web address to the application services' URL opener and returns its result.
 */
#include "app/UrlOpener.h"

#include "app/AppServices.h"

bool BrowseURL(const QString &url)
{
    return AppServices().OpenUrl(url);
}
