#pragma once
// The main window: shows the loaded database. For now it opens the
// database, names it in its caption and offers Exit.

#include <shell/user_files.h>
#include <store/database.h>

#include <QMainWindow>
#include <memory>

class QPushButton;

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
    // Opens the database at once; see databaseOpen().
    TForm3(const store::DatabaseLocation& location, QWidget* owner = nullptr);
    ~TForm3() override;

    // False when the database could not be opened (the user was told); the
    // program then ends.
    bool databaseOpen() const { return databaseOpen_; }
    store::Database& database() { return *database_; }

    shell::WindowPlacement placement() const;
    void applyPlacement(const shell::WindowPlacement& placement);

    // Closing the window only hides it while a tray icon can bring it back.
    void setHidesOnClose(bool hides) { hidesOnClose_ = hides; }

signals:
    // Exit was chosen: the program ends.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void B_ExitClick();
    void buildMenus();

    std::unique_ptr<store::Database> database_;
    bool databaseOpen_ = false;
    bool hidesOnClose_ = true;
    QPushButton* B_Exit = nullptr;
};
