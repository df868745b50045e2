/*
 * Keeps a picture field's raw bytes and a decoded QImage side by side, and setBytes is where both
 * change. paintEvent draws the image scaled down to fit and centred, or a grey placeholder when
 * bytes exist but did not decode, or nothing when empty. Loading from a file, the Clear item and
 * the Delete key go through setBytes or clear and then emit edited. setBytes itself emits nothing.
 * Load and Delete do nothing while the widget is disabled, and the context menu greys out its
 * items then.
 */
#include "mainwindow/picture_box.h"

#include <platform/services.h>

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace mainwindow {

namespace {
// The All (*) entry lets any file be chosen, and its bytes are stored even when Qt cannot decode
// them.
const QString PictureFilters =
    QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.ico *.xpm *.svg);;All (*)");
}

TPictureBox::TPictureBox(QWidget* parent) : QFrame(parent), menu_(new QMenu(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    menu_->setObjectName(QStringLiteral("PictureMenu"));
    QAction* load = menu_->addAction(QStringLiteral("&Load Picture..."), this, &TPictureBox::loadFromFile);
    load->setObjectName(QStringLiteral("LoadPicture1"));
    QAction* clearItem = menu_->addAction(QStringLiteral("&Clear"), this, [this] {
        // Clearing an empty box emits nothing, so edited marks only a real change.
        if (isEmpty())
            return;
        clear();
        emit edited();
    });
    clearItem->setObjectName(QStringLiteral("ClearPicture1"));
}

void TPictureBox::setBytes(std::string bytes)
{
    bytes_ = std::move(bytes);
    // fromRawData wraps bytes_ without copying them. An empty string skips decoding and leaves a
    // null image.
    image_ = bytes_.empty() ? QImage() : QImage::fromData(QByteArray::fromRawData(bytes_.data(), qsizetype(bytes_.size())));
    if (!image_.isNull())
        image_ = image_.copy(); // fromRawData must not outlive bytes_
    update();
}

void TPictureBox::loadFromFile()
{
    if (!isEnabled())
        return;
    platform::FileRequest request;
    request.caption = QStringLiteral("Load Picture");
    request.filters = PictureFilters;
    const std::optional<QString> path = platform::dialogs().openFile(request, this);
    // Without a path nothing changes and nothing is emitted.
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::messages().error(QStringLiteral("Cannot open the file: ") + *path, this);
        return;
    }
    const QByteArray contents = file.readAll();
    // The file's bytes are stored exactly as read.
    setBytes(std::string(contents.constData(), std::size_t(contents.size())));
    emit edited();
}

void TPictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    if (!image_.isNull()) {
        // KeepAspectRatio fits the image inside the area, and boundedTo stops it growing. In a
        // 300x300 area, a 100x50 image stays 100x50 and a 600x300 one becomes 300x150.
        const QSize size = image_.size().scaled(area.size(), Qt::KeepAspectRatio).boundedTo(image_.size());
        // Half the spare width and height on each side centres the image.
        const QRect target(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                           size);
        painter.drawImage(target, image_);
    } else if (!bytes_.empty()) {
        // Bytes Qt cannot show are kept all the same.
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("<PICTURE>"));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(contentsRect().adjusted(0, 0, -1, -1));
    }
}

void TPictureBox::contextMenuEvent(QContextMenuEvent* event)
{
    // Each time the menu opens, its items follow the widget's current enabled state.
    for (QAction* item : menu_->actions())
        item->setEnabled(isEnabled());
    menu_->popup(event->globalPos());
}

void TPictureBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && isEnabled() && !isEmpty()) {
        clear();
        emit edited();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TPictureBox::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TPictureBox::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    // paintEvent draws the dotted focus rectangle from hasFocus(), so every gain or loss of focus
    // needs a repaint.
    update();
}

void TPictureBox::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    update();
}

} // namespace mainwindow
