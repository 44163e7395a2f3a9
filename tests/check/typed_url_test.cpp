#include "check/typed_url.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedUrl, OnlyTheUserInfosPasswordIsHidden)
{
    const struct {
        const char* typed;
        const char* shown;
    } urls[] = {
        {"http://user:secret@127.0.0.1:8080/auth?q=1", "http://user:****@127.0.0.1:8080/auth?q=1"},
        {"ftp://:secret@ftp.test/pub/file", "ftp://:****@ftp.test/pub/file"},
        {"  HTTPS://user:p%40ss%3Aw@host.test#top", "  HTTPS://user:****@host.test#top"},
        {"http://user:p@ss@host.test/", "http://user:****@host.test/"},
        {"ftp://user@ftp.test/", "ftp://user@ftp.test/"},
        {"http://host.test/a:b@c/?d=e:f@g", "http://host.test/a:b@c/?d=e:f@g"},
        {"http://host.test?to=ftp://a:b@c", "http://host.test?to=ftp://a:b@c"},
        {"user:secret@host.test/", "user:secret@host.test/"},
    };
    for (const auto& url : urls)
        EXPECT_EQ(check::withoutPassword(url.typed), url.shown) << url.typed;
}

} // namespace
