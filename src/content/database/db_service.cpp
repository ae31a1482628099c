#include "content/database/db_service.h"

#include "container/marks/service_marks.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/math.h"

NORQ_TYPE(Main::Services::IDBService) {}
NORQ_TYPE(Main::Services::DBService) {
    b.Interfaces<Main::Services::IDBService>().Ctor<>().Mark<Norq::ServiceAttribute>();
}

namespace Main::Services {

using Norq::Platform::DocDb::BsonDocument;
using Norq::Platform::DocDb::BsonMapper;
using Norq::Platform::DocDb::BsonValue;

namespace {

float Component(const BsonDocument& doc, const char* name) {
    const BsonValue& v = doc[name];
    if (v.IsNull()) return 0.0f;
    if (!v.IsNumber())
        throw System::InvalidCastException(std::string("The vector member \"") + name + "\" is " +
                                           Norq::Platform::DocDb::ToText(v.Type()) + ", not a number.");
    return static_cast<float>(v.AsDouble());  // round to nearest
}

}  // namespace

DBService::DBService() = default;
DBService::~DBService() = default;

void DBService::RegisterVectorMapping() {
    BsonMapper::Global().RegisterType<MarletEngine::Vector3>(
        [](const MarletEngine::Vector3& v) {
            BsonDocument doc;
            doc.Set("x", static_cast<double>(v.x));
            doc.Set("y", static_cast<double>(v.y));
            doc.Set("z", static_cast<double>(v.z));
            return BsonValue(std::move(doc));
        },
        [](const BsonValue& value) {
            const BsonDocument& doc = value.AsDocument();
            return MarletEngine::Vector3(Component(doc, "x"), Component(doc, "y"), Component(doc, "z"));
        });
}

void DBService::InitDBService(std::shared_ptr<System::IO::Stream> stream) {
    RegisterVectorMapping();
    // Built before it is kept, so a failed open leaves the database held before.
    auto database = std::make_shared<Norq::Platform::DocDb::DocumentDatabase>(std::move(stream));
    vellumbase_ = std::move(database);
}

}  // namespace Main::Services
