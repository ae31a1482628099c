#pragma once
// The document-database service: opens the embedded database on a stream its caller
// supplies and hands it out. Before each open it registers, on the process-wide
// mapper, how the engine's Vector3 is stored: a document {"x", "y", "z"} of doubles,
// in that order, each widened exactly from the float; reading narrows each to the
// nearest float, a missing (or null) member reading as 0.

#include <memory>

#include "platform/core/stream.h"
#include "platform/core/system.h"
#include "platform/docdb/document_database.h"

namespace Main::Services {

class IDBService : public virtual System::Object {
    NORQ_INTERFACE(IDBService)
public:
    // Registers the vector mapping, then opens a database on the stream (which the
    // caller keeps and keeps open). An error of the database (a stream that holds no
    // store, a damaged store) passes out; the mapping stays and Vellumbase() keeps the
    // database it had.
    virtual void InitDBService(std::shared_ptr<System::IO::Stream> stream) = 0;
    // The database of the latest successful InitDBService, or empty.
    virtual std::shared_ptr<Norq::Platform::DocDb::DocumentDatabase> Vellumbase() const = 0;
};

class DBService : public IDBService {
    NORQ_OBJECT(DBService)
public:
    DBService();
    ~DBService() override;

    void InitDBService(std::shared_ptr<System::IO::Stream> stream) override;
    std::shared_ptr<Norq::Platform::DocDb::DocumentDatabase> Vellumbase() const override { return vellumbase_; }
    void SetVellumbase(std::shared_ptr<Norq::Platform::DocDb::DocumentDatabase> value) { vellumbase_ = std::move(value); }

    // Registers (again, replacing any earlier one) the Vector3 mapping on the
    // process-wide mapper.
    static void RegisterVectorMapping();

private:
    std::shared_ptr<Norq::Platform::DocDb::DocumentDatabase> vellumbase_;
};

}  // namespace Main::Services
