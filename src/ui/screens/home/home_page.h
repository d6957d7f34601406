#pragma once

// The page of the route "/": the banner, the music bar and, under it, the
// library page the bar has chosen (only that part follows the bar).
//
// UI thread only.

#include <QWidget>

class HomePage : public QWidget {
  Q_OBJECT
 public:
  explicit HomePage(QWidget* parent = nullptr);
  // The chosen library page's host.
  QWidget* chosenHost() const { return chosen_; }

 private:
  QWidget* chosen_;
};

// The library page of the current music-bar choice.
QWidget* makeChosenPage();

// Registers the home page under "HomePage".
void registerHomePage();
