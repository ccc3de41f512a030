#include "OrvelCore/Recordings/RecordingsHome/NoTeam.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"

namespace tovrin {

NoTeam::NoTeam(RecordingsModel& model)
    : m_model(model) {}

NoTeam::Content NoTeam::content() const {
    RecordingsModel* model = &m_model;
    const auto manageTeam = [model] {
        if (model->onManageTeam) model->onManageTeam();
    };
    const auto setUpTeam = [model] {
        if (model->onSetUpTeam) model->onSetUpTeam();
    };
    Content content;
    content.title = localized("No team storage");
    if (m_model.settings.current().team.joinLinks) {
        content.line = localized("Join with an invite link, or use a bucket of your own.");
        content.buttons = {{localized("Join a Team\u2026"), true, manageTeam},
                           {localized("Own Storage (S3)\u2026"), false, setUpTeam}};
    } else {
        content.line = localized("A DigitalOcean Space or any S3 bucket.");
        content.buttons = {{localized("Connect\u2026"), true, setUpTeam, localized("Connect Team Storage\u2026")}};
    }
    return content;
}

} // namespace tovrin
