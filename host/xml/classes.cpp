#include "host/xml/classes.h"

#include "host/xml/serializer.h"
#include "host/xml/xsl_transformer.h"
#include "platform/activation.h"

namespace trellion {

void RegisterXmlClasses() {
  RegisterHostClass<XslTransformer>(clsid::kXslTransformer);
  RegisterHostClass<XmlSerializer>(clsid::kXMLSerializer);
}

}  // namespace trellion
