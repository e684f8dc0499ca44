// Which texts the shell opener accepts as mail and web addresses, and the
// URLs it makes of them: well-formed addresses only, properly encoded.
#include "platform/forms/shell_opener.h"

#include <gtest/gtest.h>

#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::forms {
namespace {

struct AddressCase {
    const char* text;
    const char* url;  // null: refused
};

class MailAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(MailAddressTest, AcceptsPlainAddressesOnly) {
    const AddressCase& c = GetParam();
    auto url = mailAddressUrl(QString::fromUtf8(c.text));
    if (!c.url) {
        EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MailAddressTest,
    ::testing::Values(AddressCase{"contact@exemple.fr", "mailto:contact@exemple.fr"},
                      AddressCase{"  jean.dupont@sous.exemple.com ", "mailto:jean.dupont@sous.exemple.com"},
                      AddressCase{"a+b@x-y.fr", "mailto:a+b@x-y.fr"},
                      AddressCase{"", nullptr}, AddressCase{"contact", nullptr},
                      AddressCase{"contact@localhost", nullptr},
                      AddressCase{"a@b.fr?subject=x", nullptr},
                      AddressCase{"a@b.fr&cc=c@d.fr", nullptr},
                      AddressCase{"a@b.fr,c@d.fr", nullptr},
                      AddressCase{"a b@c.fr", nullptr}, AddressCase{".a@b.fr", nullptr},
                      AddressCase{"a..b@c.fr", nullptr}, AddressCase{"a@-b.fr", nullptr},
                      AddressCase{"a@b.fr\n", "mailto:a@b.fr"},
                      AddressCase{"a@b.fr\nBcc: c@d.fr", nullptr},
                      AddressCase{"file:///etc/passwd", nullptr},
                      AddressCase{"élise@exemple.fr", nullptr}));

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddressTest, AcceptsHttpAndHttpsOnly) {
    const AddressCase& c = GetParam();
    auto url = webAddressUrl(QString::fromUtf8(c.text));
    if (!c.url) {
        EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebAddressTest,
    ::testing::Values(AddressCase{"www.exemple.fr", "http://www.exemple.fr"},
                      AddressCase{"https://exemple.fr/a b", nullptr},
                      AddressCase{"https://exemple.fr/prix?x=1", "https://exemple.fr/prix?x=1"},
                      AddressCase{"HTTP://Exemple.fr/Été", "http://exemple.fr/%C3%89t%C3%A9"},
                      AddressCase{"exemple.fr/page", "http://exemple.fr/page"},
                      AddressCase{"", nullptr}, AddressCase{"ftp://exemple.fr", nullptr},
                      AddressCase{"file:///etc/passwd", nullptr},
                      AddressCase{"javascript:alert(1)", nullptr},
                      AddressCase{"/etc/passwd", nullptr},
                      AddressCase{"http://", nullptr},
                      AddressCase{"http://moi:secret@exemple.fr", nullptr},
                      AddressCase{"c:\\windows\\calc.exe", nullptr}));

TEST(LocalPageTest, IsAFileUrlOfThePath) {
    const QUrl url = localPageUrl(QStringLiteral("/opt/gardalis/PRÉSENTATION GARDALIS.HTM"));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QStringLiteral("/opt/gardalis/PRÉSENTATION GARDALIS.HTM"));
}

}  // namespace
}  // namespace gardalis::forms
