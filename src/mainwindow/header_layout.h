#pragma once
// The columns of the page list as the column header holds them: one
// section per column with its caption (a field label), its width in pixels,
// its field (the label's index) and its share of the header's width. The
// last section takes whatever width the others leave. Kept apart from the
// widget so that files and arithmetic are tested without one.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace mainwindow {

// The labels of the 17 record fields before the user renames them.
QStringList defaultFieldLabels();

struct HeaderSection {
    QString text;
    int width = 0;
    int field = -1;      // index of the label with this text, -1 when none
    int percentage = 0;  // of the header's width
};

class HeaderLayout {
public:
    // Borders this close to the pointer are dragged rather than sections.
    static constexpr int BorderGrip = 4;
    static constexpr int MinimumWidth = 4;

    explicit HeaderLayout(QStringList labels = {});

    const QStringList& labels() const { return labels_; }
    void setLabels(QStringList labels) { labels_ = std::move(labels); }
    void setHeaderWidth(int width) { headerWidth_ = width; }
    int headerWidth() const { return headerWidth_; }

    const std::vector<HeaderSection>& sections() const { return sections_; }
    int count() const { return int(sections_.size()); }
    // The width section i is drawn with: the last one takes the rest, which
    // may be negative.
    int shownWidth(int index) const;
    int restWidth() const;
    int percentage(int index);
    void computePercentages();

    // Title and Address, the first 50 wide.
    void setDefault();
    // The tagged list of captions and widths; false (and the default
    // columns) when the data hold no section.
    bool read(const QByteArray& data);
    QByteArray write() const;
    bool load(const QString& path);
    bool save(const QString& path) const;

    // Index of the section whose text is the label, -1 when none.
    int sectionOf(const QString& text) const;
    // The section at x, -1 when x is within BorderGrip of a border or
    // beyond the last section.
    int sectionAt(int x, bool* onBorder = nullptr) const;
    int sectionForDrop(int x) const;
    // Moves section `from` to index `to`; false when nothing moved.
    bool move(int from, int to);
    // A border drag ended: the section before keeps at least MinimumWidth.
    void resize(int index, int width);
    // Adds the label's column at the end, making room for it; refused
    // while the other columns already overflow the header.
    bool insert(int label);
    bool remove(const QString& text);
    // Labels (neither memo nor picture) that are or are not columns.
    std::vector<int> labelsToInsert(const std::vector<bool>& offered) const;
    std::vector<int> labelsToRemove(const std::vector<bool>& offered) const;
    // The labels changed: each section shows its field's new label.
    void renameSections();

private:
    void assignFields();
    void makeRoomForLast();

    QStringList labels_;
    std::vector<HeaderSection> sections_;
    int headerWidth_ = 0;
};

} // namespace mainwindow
