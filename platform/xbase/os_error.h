// The French text of an operating-system error, for the messages the
// engine gives when a system call fails: the system's own texts are English.
#pragma once

#include <string>

namespace gardalis::xbase {

// The text of the errno value `err` ("c'est un dossier" for EISDIR...); an
// error without a text of ours is named by its number.
std::string osErrorText(int err);

}  // namespace gardalis::xbase
