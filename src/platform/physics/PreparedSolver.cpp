#include "platform/physics/PreparedSolver.h"

namespace cr::physics {

PreparedSolver::PreparedSolver() {
  m_tmpSolverBodyPool.reserve(kBodies);
  m_tmpSolverContactConstraintPool.reserve(kContacts);
  m_tmpSolverContactFrictionConstraintPool.reserve(2 * kContacts);  // up to two per contact
  m_orderTmpConstraintPool.reserve(kContacts);
  m_orderFrictionConstraintPool.reserve(2 * kContacts);
  m_tmpSolverNonContactConstraintPool.reserve(kJoints * 6);  // a joint takes up to six rows
  m_orderNonContactConstraintPool.reserve(kJoints * 6);
  m_tmpConstraintSizesPool.reserve(kJoints);
}

}  // namespace cr::physics
