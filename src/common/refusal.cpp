/*
 * Rethrows the exception being handled and shows it through the prompter, most specific type
 * first; any other type propagates unchanged.
 */
#include "refusal.h"

#include "database.h"

namespace mzt {

void ShowFailure(Prompter& prompter)
{
    try {
        throw;
    } catch (const ActionRefusal& r) {
        prompter.warn(r.text(), r.title());
    } catch (const DbError& e) {
        prompter.error(e.message());
    } catch (const std::exception& e) {
        prompter.error(QString::fromUtf8(e.what()));
    }
}

} // namespace mzt
