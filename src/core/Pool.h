#pragma once
// One configured effect type of the object pool: its template and number of copies.

#include <memory>

#include "core/ObjectType.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"

namespace cr {

struct Pool {
  ObjectType Type = ObjectType::ScaleUp;
  std::shared_ptr<cr::Template> Template;
  int Size = 0;

  void Reflect(FieldVisitor& v);
};

}  // namespace cr
