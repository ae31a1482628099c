#pragma once
// A converter of content streams: the catalog names one per bundle by class name (a
// registered type with a public parameterless constructor). The store reads a bundle
// through CreateReadStream; the packing function writes one through CreateWriteStream.

#include <memory>
#include <string>

#include "platform/core/stream.h"

namespace Norq::Platform {

class IAssetStreamConverter : public virtual System::Object {
    NORQ_INTERFACE(IAssetStreamConverter)
public:
    // A stream that converts what is written to it into `target`; closing it finishes
    // the conversion and closes `target`. `id` names the content (the bundle).
    virtual std::shared_ptr<System::IO::Stream> CreateWriteStream(std::shared_ptr<System::IO::Stream> target,
                                                                  std::string id) = 0;
    // A stream that reads `source` converted back.
    virtual std::shared_ptr<System::IO::Stream> CreateReadStream(std::shared_ptr<System::IO::Stream> source,
                                                                 std::string id) = 0;
};

}  // namespace Norq::Platform
