/*
 * Keeps the header's columns as sections in which every section but the last stores its own pixel
 * width. The last is drawn with whatever the header width leaves, so restWidth and shownWidth
 * underlie painting, hit testing and saving. Edits such as move, resize, insert and remove change
 * the stored widths and then recompute the shares. read and write use a tagged list of caption and
 * width pairs. load and read fall back to the default columns when the file cannot be opened or
 * holds no section.
 */
#include "mainwindow/header_layout.h"

#include <shell/bytes.h>
#include <shell/tagged_stream.h>

#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace mainwindow {

QStringList defaultFieldLabels()
{
    return {QStringLiteral("Title:"),        QStringLiteral("Address:"),      QStringLiteral("Category 1:"),
            QStringLiteral("Category 2:"),   QStringLiteral("Keywords:"),     QStringLiteral("EMail:"),
            QStringLiteral("Type:"),         QStringLiteral("Date:"),         QStringLiteral("Phone:"),
            QStringLiteral("Logo:"),         QStringLiteral("User Field 1:"), QStringLiteral("User Field 2:"),
            QStringLiteral("User Field 3:"), QStringLiteral("User Field 4:"), QStringLiteral("Description:"),
            QStringLiteral("Notes:"),        QStringLiteral("Picture:")};
}

HeaderLayout::HeaderLayout(QStringList labels)
    : labels_(std::move(labels))
{
}

int HeaderLayout::restWidth() const
{
    int used = 0;
    // The last section's stored width is not counted; e.g. a 300 header with widths 50 and 100
    // before it leaves a rest of 150.
    for (int i = 0; i + 1 < count(); ++i)
        used += sections_[std::size_t(i)].width;
    return headerWidth_ - used;
}

int HeaderLayout::shownWidth(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return index == count() - 1 ? restWidth() : sections_[std::size_t(index)].width;
}

void HeaderLayout::computePercentages()
{
    for (int i = 0; i < count(); ++i) {
        HeaderSection& section = sections_[std::size_t(i)];
        // Rounded to the nearest percent; with no header width every share is 0.
        section.percentage =
            headerWidth_ == 0 ? 0 : int(std::lround(double(shownWidth(i)) * 100.0 / double(headerWidth_)));
    }
}

int HeaderLayout::percentage(int index)
{
    if (index < 0 || index >= count())
        return 0;
    // A first share of 0 is taken as not yet computed and triggers a recompute, which also happens
    // when a narrow first column really rounds to 0.
    if (sections_.front().percentage == 0)
        computePercentages();
    return sections_[std::size_t(index)].percentage;
}

void HeaderLayout::setDefault()
{
    sections_.clear();
    sections_.push_back({labels_.value(0), 50});
    sections_.push_back({labels_.value(1), 100});
    assignFields();
    computePercentages();
}

void HeaderLayout::assignFields()
{
    // indexOf gives -1 when no label has the caption.
    for (HeaderSection& section : sections_)
        section.field = int(labels_.indexOf(section.text));
}

bool HeaderLayout::read(const QByteArray& data)
{
    sections_.clear();
    try {
        shell::TaggedReader reader(data);
        reader.listBegin();
        while (!reader.atListEnd()) {
            HeaderSection section;
            section.text = reader.string();
            section.width = reader.integer();
            sections_.push_back(section);
        }
    } catch (const std::exception&) {
        sections_.clear();
    }
    if (sections_.empty()) {
        setDefault();
        return false;
    }
    assignFields();
    computePercentages();
    return true;
}

QByteArray HeaderLayout::write() const
{
    shell::TaggedWriter writer;
    writer.listBegin();
    for (int i = 0; i < count(); ++i) {
        writer.string(sections_[std::size_t(i)].text);
        // Before the header has a width the last column keeps what was read.
        writer.integer(headerWidth_ > 0 ? shownWidth(i) : sections_[std::size_t(i)].width);
    }
    writer.listEnd();
    return writer.data();
}

bool HeaderLayout::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setDefault();
        return false;
    }
    return read(file.readAll());
}

bool HeaderLayout::save(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(write());
    return file.commit();
}

int HeaderLayout::sectionOf(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (sections_[std::size_t(i)].text == text)
            return i;
    return -1;
}

int HeaderLayout::sectionAt(int x, bool* onBorder) const
{
    int right = 0;
    for (int i = 0; i < count(); ++i) {
        right += shownWidth(i);
        // Only borders between sections count; the last section's right edge is never one. With
        // widths 50 then 100, x=53 is on border 0 and x=55 is inside section 1.
        if (i + 1 < count() && std::abs(x - right) <= BorderGrip) {
            if (onBorder)
                *onBorder = true;
            return i;
        }
        if (x < right) {
            if (onBorder)
                *onBorder = false;
            return i;
        }
    }
    if (onBorder)
        *onBorder = false;
    return -1;
}

int HeaderLayout::sectionForDrop(int x) const
{
    int right = 0;
    for (int i = 0; i < count(); ++i) {
        right += shownWidth(i);
        // A drop on a border goes to the section on its left, a drop past the end to the last
        // section; with no sections the result is -1.
        if (right >= x)
            return i;
    }
    return count() - 1;
}

bool HeaderLayout::move(int from, int to)
{
    if (count() < 2 || from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return false;
    // The last section's width is its rest: keep the shown widths as they were.
    for (int i = 0; i < count(); ++i)
        sections_[std::size_t(i)].width = shownWidth(i);
    HeaderSection moved = sections_[std::size_t(from)];
    sections_.erase(sections_.begin() + from);
    // After the erase, inserting at `to` leaves the section at index to in the new order; moving 0
    // to 2 in A,B,C gives B,C,A.
    sections_.insert(sections_.begin() + to, moved);
    computePercentages();
    return true;
}

void HeaderLayout::resize(int index, int width)
{
    if (index < 0 || index >= count())
        return;
    sections_[std::size_t(index)].width = width;
    // Only the left neighbour is raised to MinimumWidth when it is below it.
    if (index > 0 && sections_[std::size_t(index - 1)].width < MinimumWidth)
        sections_[std::size_t(index - 1)].width = MinimumWidth;
    computePercentages();
}

void HeaderLayout::makeRoomForLast()
{
    const int last = count() - 1;
    if (last < 1)
        return;
    HeaderSection& before = sections_[std::size_t(last - 1)];
    const int rest = restWidth();
    // Nothing to do while the last column has more than 3 pixels or the one before has no width.
    if (rest > 3 || before.width <= 0)
        return;
    // An overflow is taken from the column before, bringing the rest to 0.
    if (rest < 0)
        before.width += rest;
    // The nearest column from the right that is at least 20 wide is halved to free room; e.g.
    // widths 50 and 250 in a 300 header give 125 to the new column.
    for (int i = last - 1; i >= 0; --i) {
        HeaderSection& section = sections_[std::size_t(i)];
        if (section.width >= 20) {
            section.width /= 2;
            return;
        }
    }
}

bool HeaderLayout::insert(int label)
{
    // Shown labels are not checked here; the menu offers only labels from labelsToInsert.
    if (label < 0 || label >= labels_.size() || restWidth() < 0)
        return false;
    // The old last column keeps the width it was shown with, since it stops being the rest.
    if (!sections_.empty())
        sections_.back().width = restWidth();
    sections_.push_back({labels_.at(label), 0, label});
    makeRoomForLast();
    computePercentages();
    return true;
}

bool HeaderLayout::remove(const QString& text)
{
    const int index = sectionOf(text);
    // The only column is never removed.
    if (index < 0 || count() < 2)
        return false;
    sections_.erase(sections_.begin() + index);
    computePercentages();
    return true;
}

std::vector<int> HeaderLayout::labelsToInsert(const std::vector<bool>& offered) const
{
    std::vector<int> result;
    for (int i = 0; i < labels_.size(); ++i)
        if (i < int(offered.size()) && offered[std::size_t(i)] && sectionOf(labels_.at(i)) < 0)
            result.push_back(i);
    return result;
}

std::vector<int> HeaderLayout::labelsToRemove(const std::vector<bool>& offered) const
{
    std::vector<int> result;
    for (int i = 0; i < labels_.size(); ++i)
        if (i < int(offered.size()) && offered[std::size_t(i)] && sectionOf(labels_.at(i)) >= 0)
            result.push_back(i);
    return result;
}

void HeaderLayout::renameSections()
{
    for (HeaderSection& section : sections_)
        if (section.field >= 0 && section.field < labels_.size())
            section.text = labels_.at(section.field);
}

} // namespace mainwindow
