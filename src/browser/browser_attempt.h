#pragma once
// One way of finding a running web browser: by its windows, by DDE or by
// its debugging server. TBrowser tries them in a fixed order and uses the
// first that answers.

#include "browser/title_rules.h"

#include <optional>

namespace browser {

class BrowserAttempt {
public:
    virtual ~BrowserAttempt() = default;
    // The page the browser shows; nullopt when this browser is not there.
    virtual std::optional<PageInfo> capture() = 0;
    // Makes the browser open the address; false when it is not there.
    virtual bool send(const QString& address) = 0;
};

} // namespace browser
