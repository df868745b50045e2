#pragma once
// Help topics. Each window and many controls carry a help topic number; the
// Qt implementation shows the HTML page ":/help/<number>.html" in a help
// window whose contents page lists every page found under ":/help" by its
// <title>. A subsystem adds its pages by putting them into a Qt resource
// file with the prefix "/help".

#include <QString>

class QWidget;

namespace platform {

class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showTopic(int topic, QWidget* parent = nullptr) = 0;
    virtual void showContents(QWidget* parent = nullptr) = 0;
};

} // namespace platform
