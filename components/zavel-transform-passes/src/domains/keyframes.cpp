#include "zavel-transform-passes/src/domains/keyframes.hpp"

#include "zavel-syntax/src/keyword.hpp"

namespace zavel_transform_passes::domains::keyframes {

bool is_keyframes_at_keyword(std::string_view at_keyword) {
  const zavel_syntax::keyword::CssKeywordText text(at_keyword);
  return text.equals("@keyframes") || text.equals("@-webkit-keyframes");
}

}  // namespace zavel_transform_passes::domains::keyframes
