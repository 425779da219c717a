#pragma once

#include "prompter.h"

#include <QString>

#include <stdexcept>

namespace mzt {

// A user action refused inside its transaction (a bill audited meanwhile, an account that is
// gone, figures changed at another workstation). The caller rolls back, then shows the text.
class ActionRefusal : public std::runtime_error
{
public:
    explicit ActionRefusal(const QString& text, const QString& title = Prompter::defaultTitle())
        : std::runtime_error(text.toStdString()), m_text(text), m_title(title)
    {
    }
    const QString& text() const { return m_text; }
    const QString& title() const { return m_title; }

private:
    QString m_text;
    QString m_title;
};

// Called inside a catch block once the action's transaction has been rolled back: a refusal
// is shown as a warning with its title, a database error with the server's own text.
void ShowFailure(Prompter& prompter);

} // namespace mzt
