#include "OwnedWindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "WindowPlacement.h"

namespace {

// Lives with the owner: makes each owned window transient for it at its show, and raises the owned windows
// after the owner where no window manager does.
class Ownership : public QObject {
 public:
  explicit Ownership(QWidget* owner) : QObject(owner), owner_(owner) { owner->installEventFilter(this); }

  void Add(QWidget* window) {
    owned_.append(window);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_ && event->type() == QEvent::ZOrderChange) {
      // Only a bare X server: elsewhere a manager or compositor keeps the relation, and a platform without
      // windows of its own (offscreen) has nothing to restack.
      if (QGuiApplication::platformName() == QLatin1String("xcb") && !WindowPlacement::WindowManagerPlaces())
        for (const QPointer<QWidget>& w : owned_)
          if (w && w->isVisible()) w->raise();
    } else if (event->type() == QEvent::Show && !event->spontaneous()) {
      // The native window exists by now and is mapped right after this event, with the relation in its
      // properties.
      auto* window = qobject_cast<QWidget*>(watched);
      if (window && window != owner_ && owned_.contains(window) && window->windowHandle())
        window->windowHandle()->setTransientParent(owner_->isVisible() ? owner_->windowHandle() : nullptr);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* owner_;
  QList<QPointer<QWidget>> owned_;
};

}  // namespace

void OwnWindow(QWidget* owner, QWidget* window) {
  if (!owner || !window || owner == window) return;
  Ownership* ownership = nullptr;
  for (QObject* child : owner->children())
    if (auto* o = dynamic_cast<Ownership*>(child)) ownership = o;
  if (!ownership) ownership = new Ownership(owner);
  // Only a tool or dialog window carries the relation to the display (an ordinary one is left independent).
  window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  ownership->Add(window);
}
