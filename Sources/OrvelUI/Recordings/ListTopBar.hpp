#pragma once

#include <QWidget>

#include <functional>

#include "OrvelCore/Dictations/RecordMenuItems.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

class QLineEdit;
class QAbstractButton;

namespace tovrin {

class RecordingsModel;
class TopBar;

// The capsule field that edits the window's search text: typing changes the model's search
// at once, Escape empties it and closes the search, the clear button only empties it.
class SearchField final : public QWidget {
public:
    explicit SearchField(RecordingsModel& model, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    // Takes the model's text when it changed elsewhere.
    void refresh();
    // Return in the field, and Down, which goes on to the list.
    std::function<void()> onSubmit;
    std::function<void()> onDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecordingsModel& m_model;
    QLineEdit* m_field;
    QAbstractButton* m_clear;
};

// The bar above the home and the spaces: the search field while searching, the record menu
// button on the right.
class ListTopBar final : public QWidget {
public:
    ListTopBar(RecordingsModel& model, std::function<TakenShortcuts()> takenShortcuts, QWidget* parent = nullptr);

    SearchField* searchField() const { return m_search; }
    TopBar* bar() const { return m_bar; }
    // Shows or hides the search field as the model's `searching` says.
    void refresh();
    // Handed to the search field whenever it shows.
    std::function<void()> onSubmit;
    std::function<void()> onDown;

private:
    RecordingsModel& m_model;
    TopBar* m_bar;
    SearchField* m_search = nullptr;
};

} // namespace tovrin
